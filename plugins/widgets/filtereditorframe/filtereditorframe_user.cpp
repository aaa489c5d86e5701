// Named filters of the user, kept in "ПользовательскиеФильтры" through the
// user settings service (kind 6).
#include "filtereditorframe.h"
#include "filtereditorframe_p.h"

#include "objectguihelper/objectguihelper.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QDir>
#include <QInputDialog>

using namespace zvfilterframe;

namespace {

// Saves the user's filter under a name, offers the saved ones for selection and loads the chosen
// one into the tree. Saving wraps the result of getUserFilters in a JSON map under "filters";
// loading reads the same key back and builds its entries into the main block. The list offered is
// narrowed by a condition on the table and the user. Before a load, the elements the user added
// are cleared, while prefilled ones directly in the main block stay.
const int userFilterKind = 6;
const QString userFilters = QStringLiteral("ПользовательскиеФильтры");

// A text as a quoted literal of a condition: quotes doubled.
QString quoted(const QString &text)
{
    // O'Neil becomes 'O''Neil'.
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// A text taken literally by LIKE, whose escape character is the backslash.
QString likeLiteral(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar ch : text) {
        // The backslash is escaped too, or one in the text would escape the character after it:
        // 50%_a becomes 50\%\_a.
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(ch);
    }
    return escaped;
}

void showError(const QString &text)
{
    // Without the system utilities service the message is dropped silently.
    if (systemUtils)
        systemUtils->showErrorMessage(text, QString(), QString(), QString(), 0, 3);
}

} // namespace

QString FilterEditorFrame::savedFiltersCondition(const QString &filtersTableName, quint64 userId)
{
    const QString marker = QStringLiteral("_of_");
    // A name with "_of_" is matched by the part before the first marker: my_goods_of_1 gives LIKE
    // 'my\_goods%'. The wildcard is added after escaping so that it stays one, and quoting comes
    // last. Other names are compared exactly.
    const QString tableCondition =
        filtersTableName.contains(marker)
            ? QStringLiteral("%1.%2 LIKE %3")
                  .arg(userFilters, QStringLiteral("Таблица"),
                       quoted(likeLiteral(filtersTableName.section(marker, 0, 0)) + QLatin1Char('%')))
            : QStringLiteral("%1.%2 = %3").arg(userFilters, QStringLiteral("Таблица"), quoted(filtersTableName));
    // The four texts go into one arg() call, which fills the places in a single pass; a percent
    // sign inside the table condition is thus not taken for a placeholder.
    if (userId != 0)
        return QStringLiteral("%1.%2 = %3 AND %4")
            .arg(userFilters, QStringLiteral("Пользователь"), QString::number(userId), tableCondition);
    // User id 0 selects the settings stored without a user.
    return QStringLiteral("%1.%2 IS NULL AND %3").arg(userFilters, QStringLiteral("Пользователь"), tableCondition);
}

QString FilterEditorFrame::getSavedFiltersCondition() const
{
    return savedFiltersCondition(filtersTableName, globalProjectSettings.getUser().id);
}

bool FilterEditorFrame::saveUserFiltersAs(const QString &name)
{
    if (name.isEmpty()) {
        showError(QStringLiteral("Не задано имя настройки"));
        return false;
    }
    // A name counts as taken when a value that is not empty is stored under it for this kind.
    if (!globalUserSettings.getSettingValue(name, userFilterKind).isEmpty()) {
        showError(QStringLiteral("Настройка с таким именем уже существует, укажите другое имя"));
        return false;
    }
    QVariantMap setting;
    setting.insert(QStringLiteral("filters"), getUserFilters());
    const QString json = systemUtils ? systemUtils->variantMapToJson(setting, true) : QString();
    globalUserSettings.setSettingValue(name, json, userFilterKind, filtersTableName);
    return true;
}

void FilterEditorFrame::on_saveFiltersButton_clicked()
{
    bool accepted = false;
    const QString name = QInputDialog::getText(mainFrame, QStringLiteral("Выбор имени настройки"),
                                               QStringLiteral("Имя настройки:"), QLineEdit::Normal,
                                               QDir::home().dirName(), &accepted);
    if (!accepted)
        return;
    // The result is not needed, as an empty or taken name is reported inside the call.
    saveUserFiltersAs(name);
}

void FilterEditorFrame::on_loadFiltersButton_clicked()
{
    if (!objectGuiHelper)
        return;
    const QString condition = getSavedFiltersCondition();
    // The condition limits the dictionary to fitting settings, and the slot to call names
    // loadFilters on this object. The leading "1" is the code that Qt's SLOT() macro puts before a
    // slot's signature.
    ObjectPropertyList operationProperties{
        valueProperty(QStringLiteral("additionalSelection"), condition),
        ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), this)),
        valueProperty(QStringLiteral("refreshMethod"), QStringLiteral("1loadFilters(DBSerial)"))};
    objectGuiHelper->selectItemFromDict(userFilters, operationProperties);
}

void FilterEditorFrame::clearUserPart()
{
    // A list of its own, because the loop removes children from the block it was taken from.
    const QList<ObjectWidgetPointer> children = childElementsOf(mainBlock);
    for (const ObjectWidgetPointer &child : children) {
        if (!child)
            continue;
        // Blocks go whatever they contain. A plain element goes only if it is editable and not
        // prefilled.
        bool remove = isBlock(child);
        if (!remove && !child->getValue(QStringLiteral("isFilterPrefilled")).toBool())
            remove = child->getValue(QStringLiteral("isFilterEditable")).toBool();
        if (!remove)
            continue;
        emit removeChildFilterElement(child);
        on_filterElementDeleted(child);
    }
}

void FilterEditorFrame::on_removeFiltersButton_clicked()
{
    clearUserPart();
    filterEditorFrameDataChanged(true);
}

void FilterEditorFrame::loadFilters(DBSerial settingId)
{
    // An id of 0 means no setting, and the current filter is left as it is. Any other id clears
    // the user's part first, even if the setting then turns out to hold nothing.
    if (settingId == 0)
        return;
    clearUserPart();
    const QString name = globalUserSettings.getSettingName(settingId, userFilterKind);
    const QString value = globalUserSettings.getSettingValue(name, userFilterKind);
    const QVariantMap setting = systemUtils ? systemUtils->variantMapFromJson(value) : QVariantMap();
    const QVariantList filters = setting.value(QStringLiteral("filters")).toList();
    // Only the first entry is used: it stands for the root block, and its "ch" list becomes the
    // children of the main block.
    if (!filters.isEmpty()) {
        for (const QVariant &entry : filters.first().toMap().value(QStringLiteral("ch")).toList())
            entryFromData(mainBlock, entry.toMap(), true);
    }
    filterEditorFrameDataChanged(true);
}
