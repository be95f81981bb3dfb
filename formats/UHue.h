// Hues: 32-colour recolouring tables of the hue file and their groups of eight.
#pragma once

#include "UMulBlock.h"

#include <QByteArray>
#include <array>
#include <memory>

class TStream;

// One hue record of 88 bytes.
class THue : public TMulBlock
{
public:
    static constexpr int RecordSize = 88;
    static constexpr int NameSize = 20;

    // A blank hue: all colours 0, empty name.
    THue() = default;
    // Takes the next 88 bytes of the stream; EMulError when fewer remain.
    explicit THue(TStream &stream);

    THue *Clone() const override;
    int GetSize() const override { return RecordSize; }
    void Write(TStream &stream) const override;

    std::array<quint16, 32> Colors{};
    quint16 Info1 = 0;
    quint16 Info2 = 0;
    // The name bytes as read (20 of them, NULs included); cut or NUL-padded to 20 on writing.
    QByteArray HueName;

    // Decodes one record from exactly RecordSize bytes.
    void ReadFields(const char *record);
};

// Eight hues behind a 4-byte header; the group owns its hues.
class THueGroup : public TMulBlock
{
public:
    static constexpr int RecordSize = 4 + 8 * THue::RecordSize; // 708
    static constexpr int HueCount = 8;

    // A blank group: Header 0 and eight blank hues.
    THueGroup();
    // Takes the next 708 bytes of the stream; EMulError when fewer remain.
    explicit THueGroup(TStream &stream);
    ~THueGroup() override;

    THueGroup *Clone() const override;
    int GetSize() const override { return RecordSize; }
    void Write(TStream &stream) const override;

    // The owned hue at index 0..7; EMulError (range) otherwise.
    THue *Hues(int index) const;
    // Frees the hue at index 0..7 and takes ownership of `hue`.
    void SetHue(int index, THue *hue);

    quint32 Header = 0;

private:
    static void checkIndex(int index);
    std::array<std::unique_ptr<THue>, HueCount> m_hues;
};
