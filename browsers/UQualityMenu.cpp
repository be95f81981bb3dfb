// The quality menu of the tile data editor.
#include "UQualityMenu.h"

namespace {

// One menu entry: the caption shown and the layer number it stands for, which becomes the action's
// data and its reported quality.
struct TQualityItem
{
    const char16_t *Caption;
    int Number;
};

// A submenu and its entries; the entries go into it in the order listed here, so the menu order
// follows this table rather than the numbers.
struct TQualityGroup
{
    const char16_t *Caption; // null: the items sit on the top level
    std::initializer_list<TQualityItem> Items;
};

// Each group with a caption becomes a submenu, and the caption also forms that submenu's object
// name. The group without a caption adds its entries straight to the top level, after the
// submenus.
const TQualityGroup Groups[] = {
    {u"Weapons", {{u"One Handed Weapon", 1}, {u"Two Handed Weapon/Shield/Misc", 2}}},
    {u"Cloths",
     {{u"Shoes", 3},
      {u"Pants", 4},
      {u"Shirt", 5},
      {u"Waist", 12},
      {u"Torso", 17},
      {u"Back", 20},
      {u"Outer Torso", 22},
      {u"Outer Legs", 23}}},
    {u"Armor", {{u"Gloves", 7}, {u"Helm/Hat", 6}, {u"Neck", 10}, {u"Inner Torso", 13}, {u"Arms", 19}, {u"Inner Legs", 24}}},
    {u"Jewelry", {{u"Ring", 8}, {u"Bracelet", 14}, {u"Earrings", 18}}},
    {u"Containers", {{u"Backpack", 21}, {u"Bankbox", 29}, {u"NPC Buy Restock", 26}, {u"NPC Buy No-Restock", 27}, {u"NPC Sell", 28}}},
    // Mount is the layer a ridden animal's item sits on; it sets 25 like its siblings.
    {nullptr, {{u"Hair", 11}, {u"Facial Hair", 16}, {u"Mount", 25}}},
};

} // namespace

TQualityMenu::TQualityMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("pmQuality"));
    for (const TQualityGroup &group : Groups) {
        // Entries go to the top level unless the group has a caption; a captionless group
        // therefore adds no submenu.
        QMenu *menu = this;
        if (group.Caption) {
            menu = addMenu(QString::fromUtf16(group.Caption));
            menu->setObjectName(QStringLiteral("tbmQuality") + QString::fromUtf16(group.Caption));
        }
        for (const TQualityItem &item : group.Items)
            addItem(menu, QString::fromUtf16(item.Caption), item.Number);
    }
}

QAction *TQualityMenu::addItem(QMenu *menu, const QString &caption, int number)
{
    QAction *action = menu->addAction(caption);
    // The object name carries the number, so a test can find an action directly, for example
    // "mniQuality25" for Mount.
    action->setObjectName(QStringLiteral("mniQuality%1").arg(number));
    action->setCheckable(true);
    action->setData(number);
    // The lambda captures the number by value, so each action reports its own quality however the
    // menu is later rearranged.
    connect(action, &QAction::triggered, this, [this, number] { emit QualityChosen(number); });
    m_items << action;
    return action;
}

void TQualityMenu::SetQuality(int quality)
{
    // Compares the quality with each action's stored number. Zero or a negative value clears every
    // check, and a number absent from the table also leaves every action unchecked.
    for (QAction *action : std::as_const(m_items))
        action->setChecked(quality > 0 && action->data().toInt() == quality);
}
