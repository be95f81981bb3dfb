// tessarine-cli hue set/copy, animdata and sound: editing hues, animation data and sounds.
#include "CliContext.h"
#include "UAnimData.h"
#include "UHueProvider.h"
#include "UMulError.h"
#include "USound.h"
#include "UWave.h"
#include "UWholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <limits>
#include <memory>

namespace {

// Owns a block from a provider and frees it through TBlockReleaser instead of delete.
template <class T> using BlockPtr = std::unique_ptr<T, TBlockReleaser>;

template <class T> BlockPtr<T> typedBlock(TMulBlock *block)
{
    // Takes over a block from GetBlock and checks its real type; on a mismatch the block is
    // released before the throw, so it is not leaked.
    auto *typed = dynamic_cast<T *>(block);
    if (!typed) {
        ReleaseBlock(block);
        throw EMulError(QStringLiteral("entry is not of the expected kind"));
    }
    return BlockPtr<T>(typed);
}

QStringList fieldList(const char *names)
{
    // Splits on single spaces; the field lists below hold one space between names.
    return QString::fromLatin1(names).split(u' ');
}

// Comma-separated numbers of an option, each within min..max.
QList<int> numberList(const CliContext &ctx, const QString &option, qint64 min, qint64 max)
{
    QList<int> out;
    // An empty or blank option gives an empty list, and each caller decides whether that is
    // allowed.
    const QString text = ctx.value(option).trimmed();
    if (text.isEmpty())
        return out;
    for (const QString &part : text.split(u',')) {
        const qint64 v = CliContext::parseNumber(part);
        // Each part is parsed alone, so with range 0 to 0xFFFF the value "1,70000" fails on 70000
        // and names that part.
        if (v < min || v > max)
            throw CliUsageError(QStringLiteral("%1: %2 does not fit its field (%3 to %4)").arg(option, part.trimmed()).arg(min).arg(max));
        out << int(v);
    }
    return out;
}

// ---- hues

QJsonObject hueJson(qint64 id, const THue &hue)
{
    QJsonArray colors;
    for (quint16 c : hue.Colors)
        colors.append(c);
    // The name is a fixed byte field padded with NULs; only the bytes before the first NUL are
    // shown, or all of them when there is none.
    const qsizetype nul = hue.HueName.indexOf('\0');
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("colors"), colors},
                       {QStringLiteral("info1"), hue.Info1},
                       {QStringLiteral("info2"), hue.Info2},
                       {QStringLiteral("name"), QString::fromLatin1(nul < 0 ? hue.HueName : hue.HueName.left(nul))}};
}

// A hue the file holds: edits never grow the file.
int existingHue(const CliContext &ctx, THueProvider &p, qint64 id)
{
    // IDs count from 0, so with 3000 hues the ID 3000 is already refused.
    if (id < 0 || id >= p.HueCount())
        throw EMulError(QStringLiteral("%1: there is no hue %2 (the file holds %3 hues)")
                            .arg(ctx.clientFile(QStringLiteral("HuesMul")))
                            .arg(id)
                            .arg(p.HueCount()));
    return int(id);
}

int hueSet(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    // Everything given is checked before the file is opened for writing.
    QList<int> colors;
    if (ctx.hasValue(QStringLiteral("--colors"))) {
        colors = numberList(ctx, QStringLiteral("--colors"), 0, 0xFFFF);
        // Exactly 32 values are needed; 31 or 33 are a usage error and no file is opened.
        if (colors.size() != 32)
            throw CliUsageError(QStringLiteral("--colors takes 32 colours, not %1").arg(colors.size()));
    }
    // A default of -1 means the option was not given; a given value must lie in 0 to 0xFFFF, so it
    // can never be -1.
    const qint64 info1 = ctx.numberOption(QStringLiteral("--info1"), -1, 0, 0xFFFF);
    const qint64 info2 = ctx.numberOption(QStringLiteral("--info2"), -1, 0, 0xFFFF);
    QByteArray name;
    const bool setName = ctx.hasValue(QStringLiteral("--name"));
    if (setName) {
        const QString text = ctx.value(QStringLiteral("--name"));
        name = text.toLatin1();
        // A round trip through Latin-1 catches characters it cannot hold, because they come back
        // changed.
        if (QString::fromLatin1(name) != text)
            throw CliUsageError(QStringLiteral("--name \"%1\" holds characters outside Latin-1").arg(text));
        if (name.size() > THue::NameSize)
            throw CliUsageError(QStringLiteral("--name \"%1\" is longer than %2 bytes").arg(text).arg(THue::NameSize));
    }

    THueProvider p(ctx.clientFile(QStringLiteral("HuesMul")), ctx.readOnly);
    // existingHue keeps the write inside the file, so a hue is never appended.
    const int id = existingHue(ctx, p, ctx.number(0));
    BlockPtr<THue> hue = typedBlock<THue>(p.GetBlock(id));
    // Without --colors the list is empty and every colour keeps its stored value.
    for (int i = 0; i < colors.size(); ++i)
        hue->Colors[size_t(i)] = quint16(colors[i]);
    if (info1 >= 0)
        hue->Info1 = quint16(info1);
    if (info2 >= 0)
        hue->Info2 = quint16(info2);
    if (setName)
        hue->HueName = name + QByteArray(THue::NameSize - name.size(), '\0');
    p.SetBlock(id, hue.get());
    // The hue is read back from the provider, so the output shows what was stored.
    CliContext::print(hueJson(id, *p.GetHue(id)));
    return 0;
}

int hueCopy(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    THueProvider p(ctx.clientFile(QStringLiteral("HuesMul")), ctx.readOnly);
    const int from = existingHue(ctx, p, ctx.number(0));
    const int to = existingHue(ctx, p, ctx.number(1));
    BlockPtr<THue> hue = typedBlock<THue>(p.GetBlock(from));
    // The copy takes the target's ID before it is written over hue `to`; every other field comes
    // from `from`.
    hue->ID = to;
    p.SetBlock(to, hue.get());
    return 0;
}

// ---- animation data

QJsonObject animJson(const TAnimData &a)
{
    QJsonArray frames;
    for (int f : a.UsedFrames())
        frames.append(f);
    return QJsonObject{{QStringLiteral("id"), a.ID},
                       {QStringLiteral("frames"), frames},
                       {QStringLiteral("unknown"), a.Unknown},
                       {QStringLiteral("frame_count"), a.FrameCount},
                       {QStringLiteral("frame_interval"), a.FrameInterval},
                       {QStringLiteral("start_interval"), a.StartInterval}};
}

int recordId(const CliContext &ctx, const TAnimDataProvider &p)
{
    const qint64 id = ctx.number(0);
    // A record past the end is an error, so a set never grows the file.
    if (id < 0 || id >= p.RecordCount())
        throw EMulError(QStringLiteral("%1: animation data record %2 lies past the end of the file, which holds %3 records")
                            .arg(ctx.clientFile(QStringLiteral("AnimDataMul")))
                            .arg(id)
                            .arg(p.RecordCount()));
    return int(id);
}

int animdataGet(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    // Always opened read-only, whatever --readonly says.
    TAnimDataProvider p(ctx.clientFile(QStringLiteral("AnimDataMul")), true);
    // The record from Record is owned here and freed when the command returns.
    std::unique_ptr<TAnimData> record(p.Record(recordId(ctx, p)));
    CliContext::print(animJson(*record));
    return 0;
}

int animdataSet(CliContext &ctx)
{
    ctx.requireArgs(1, 1);
    std::optional<QList<int>> frames;
    if (ctx.hasValue(QStringLiteral("--frames"))) {
        // Each frame must fit a signed byte, -128 to 127, and a record takes at most FrameSlots of
        // them.
        frames = numberList(ctx, QStringLiteral("--frames"), -128, 127);
        if (frames->size() > TAnimData::FrameSlots)
            throw CliUsageError(QStringLiteral("--frames: %1 frames given, a record holds at most 64").arg(frames->size()));
    }
    const qint64 frameInterval = ctx.numberOption(QStringLiteral("--frame-interval"), -1, 0, 255);
    const qint64 startInterval = ctx.numberOption(QStringLiteral("--start-interval"), -1, 0, 255);
    const qint64 unknown = ctx.numberOption(QStringLiteral("--unknown"), -1, 0, 255);

    TAnimDataProvider p(ctx.clientFile(QStringLiteral("AnimDataMul")), ctx.readOnly);
    const int id = recordId(ctx, p);
    BlockPtr<TAnimData> record = typedBlock<TAnimData>(p.GetBlock(id));
    // The optional tells "not given" apart from "given but empty": an empty --frames value gives
    // an empty list, which SetFrames still receives.
    if (frames)
        record->SetFrames(*frames);
    if (frameInterval >= 0)
        record->FrameInterval = quint8(frameInterval);
    if (startInterval >= 0)
        record->StartInterval = quint8(startInterval);
    if (unknown >= 0)
        record->Unknown = quint8(unknown);
    p.SetBlock(id, record.get());
    // The record is read back after the write, so the printed frame_count is the stored one.
    std::unique_ptr<TAnimData> stored(p.Record(id));
    CliContext::print(animJson(*stored));
    return 0;
}

// ---- sounds

std::unique_ptr<TSoundProvider> openSounds(const CliContext &ctx, bool write)
{
    // Read-only unless the command writes; when it does, the --readonly option decides.
    return std::make_unique<TSoundProvider>(ctx.clientFile(QStringLiteral("SoundMul")), write ? ctx.readOnly : true,
                                            ctx.clientFile(QStringLiteral("SoundIdxMul")));
}

QJsonObject soundJson(const TSound &s)
{
    return QJsonObject{{QStringLiteral("id"), s.ID}, {QStringLiteral("name"), s.NameText()}, {QStringLiteral("samples"), s.SampleCount()}};
}

int soundId(const CliContext &ctx)
{
    const qint64 id = ctx.number(0);
    // IDs above int's maximum divided by 12, which is 178956970, are a usage error before any file
    // is opened.
    if (id < 0 || id > std::numeric_limits<int>::max() / 12)
        throw CliUsageError(QStringLiteral("sound %1 is out of range").arg(id));
    return int(id);
}

int soundList(CliContext &ctx)
{
    ctx.requireArgs(0, 0);
    auto p = openSounds(ctx, false);
    QJsonArray out;
    // Unused entries are skipped without a message.
    for (int id = 0; id < p->EntryCount(); ++id) {
        if (!p->Exists(id))
            continue;
        try {
            // A damaged entry becomes a warning, and the list goes on with the next ID.
            BlockPtr<TSound> sound = typedBlock<TSound>(p->GetBlock(id));
            out.append(soundJson(*sound));
        } catch (const EMulError &e) {
            // One damaged entry does not hide the others.
            CliContext::warn(e.message());
        }
    }
    CliContext::print(out);
    return 0;
}

int soundExport(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    const int id = soundId(ctx);
    auto p = openSounds(ctx, false);
    // A record past the end of a short index reads as used, but names no entry.
    if (id >= p->EntryCount() || !p->Exists(id))
        throw EMulError(QStringLiteral("%1: sound %2 is unused").arg(ctx.clientFile(QStringLiteral("SoundIdxMul"))).arg(id));
    BlockPtr<TSound> sound = typedBlock<TSound>(p->GetBlock(id));
    // The samples are written as a WAV file to OUT, and only the ID, name and sample count are
    // printed.
    writeWholeFile(ctx.arg(1), Wave::Write(sound->Samples));
    CliContext::print(soundJson(*sound));
    return 0;
}

int soundImport(CliContext &ctx)
{
    ctx.requireArgs(2, 2);
    const int id = soundId(ctx);
    const QString path = ctx.arg(1);
    // Without --name, the file name including its extension becomes the name, such as "door.wav"
    // for "sounds/door.wav".
    const QString name = ctx.hasValue(QStringLiteral("--name")) ? ctx.value(QStringLiteral("--name")) : QFileInfo(path).fileName();
    const QByteArray latin = name.toLatin1();
    // A name longer than HeaderSize bytes, or one holding a character outside Latin-1, is refused
    // before the WAV file is opened.
    if (QString::fromLatin1(latin) != name || latin.size() > TSound::HeaderSize)
        throw CliUsageError(QStringLiteral("the name \"%1\" does not fit the %2-byte name header (Latin-1); give one with --name")
                                .arg(name)
                                .arg(TSound::HeaderSize));
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw EMulError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, in.errorString()));
    // The WAV file is read and checked completely before any client file is touched.
    const QByteArray samples = Wave::Read(in.readAll(), path);

    // The sound file is opened for writing only after the name and the samples have passed every
    // check.
    auto p = openSounds(ctx, true);
    // The entry is built from scratch, so nothing of a sound already stored under this ID is kept.
    TSound sound;
    sound.ID = id;
    sound.SetNameText(name);
    sound.SetSamples(samples);
    p->SetBlock(id, &sound);
    CliContext::print(soundJson(sound));
    return 0;
}

// Unlike the bulk builder, this one sets no flag options, so these commands take only value
// options.
CliCommand command(const char *words, const char *usage, const char *help, bool writes, std::function<int(CliContext &)> run,
                   QStringList fields = {}, QStringList values = {})
{
    CliCommand c;
    c.words = QString::fromLatin1(words);
    c.usage = QString::fromLatin1(usage);
    c.help = QString::fromLatin1(help);
    c.valueOptions = std::move(values);
    c.writes = writes;
    c.run = std::move(run);
    c.fields = std::move(fields);
    return c;
}

} // namespace

void registerClientFileCommands(CliCommandList &commands)
{
    const QStringList hueFields = fieldList("id colors info1 info2 name");
    const QStringList animFields = fieldList("id frames unknown frame_count frame_interval start_interval");
    const QStringList soundFields = fieldList("id name samples");
    // hue copy prints nothing and has no fields; sound export is registered as not writing client
    // files, and `.writing({1})` is given the index of its OUT.wav argument.
    commands << command("hue set", "ID [--colors C0,...,C31] [--info1 N] [--info2 N] [--name TEXT]",
                        "changes hue ID (counted from 0) in place; fields not given keep their bytes", true, hueSet, hueFields,
                        {QStringLiteral("--colors"), QStringLiteral("--info1"), QStringLiteral("--info2"), QStringLiteral("--name")})
             << command("hue copy", "FROM TO", "copies hue FROM over hue TO (all 88 bytes)", true, hueCopy)
             << command("animdata get", "ID", "prints the animation data record of static tile ID", false, animdataGet, animFields)
             << command("animdata set", "ID [--frames F0,F1,...] [--frame-interval N] [--start-interval N] [--unknown N]",
                        "writes the animation data record of static tile ID in place; frame_count follows the frames", true, animdataSet,
                        animFields,
                        {QStringLiteral("--frames"), QStringLiteral("--frame-interval"), QStringLiteral("--start-interval"),
                         QStringLiteral("--unknown")})
             << command("sound list", "", "prints the used sound entries", false, soundList, soundFields)
             << command("sound export", "ID OUT.wav", "writes sound ID as a 16-bit mono WAV file at 22,050 Hz", false, soundExport,
                        soundFields)
                    .writing({1})
             << command("sound import", "ID IN.wav [--name TEXT]",
                        "stores a PCM WAV file at 22,050 Hz as sound ID (8-bit widened, stereo mixed down)", true, soundImport, soundFields,
                        {QStringLiteral("--name")});
}
