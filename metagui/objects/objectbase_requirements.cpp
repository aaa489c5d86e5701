/*
 * Decides whether the feature expressions that govern an object's creation, visibility and enabled
 * state are met, and lists the known names with their captions. getTableFeatures splits a packed
 * string into names, getFeatures turns such names into a name-to-bool map and adds the functional
 * features, and the check methods test an expression against a map of that kind. Each non-blank
 * check builds a new RequirementParser, which cuts the text into tokens and then evaluates them by
 * recursive descent. The catalogue arrays serve the listing and caption methods and play no part
 * in evaluation, so a new row there gives its name no value.
 */
#include "objects/objectbase.h"

#include "objecthelper.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "objects/objects_p.h"

using zvobjects::codecText;

namespace {


// Whitespace counts as an operator character because it also ends a name. The constructor skips it
// before testing for operators, so it never becomes a token itself.
bool isOperatorChar(QChar c)
{
    return c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('(') || c == QLatin1Char(')')
        || c == QLatin1Char('|') || c == QLatin1Char('&') || c == QLatin1Char('!') || c.isSpace();
}

// A requirement expression: feature names joined by "!", "&", "|" (doubled
// forms too) and brackets "()" or "{}". Names are taken whole, so a name
// that begins with another name ("EDIT", "EDITCOMMIT") is never confused with
// it; a name the features lack is false. A malformed expression is not met.
class RequirementParser
{
public:
    // Splits the whole text up front: "EDIT && !(noselect)" becomes EDIT, &, !, (, noselect, ). No
    // token is ever empty, which lets peek() use an empty string to signal the end. Nothing is
    // rejected here; errors show up in evaluate().
    RequirementParser(const QString &text, const QMap<QString, bool> &features) : features(features)
    {
        int i = 0;
        while (i < text.size()) {
            const QChar c = text.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            // Only an adjacent pair is merged. "& &" gives two tokens, and so does "&&&", and both
            // then fail in parsePrimary because an operand is expected after the first "&".
            if (isOperatorChar(c)) {
                // "&&" and "||" read as "&" and "|".
                if ((c == QLatin1Char('&') || c == QLatin1Char('|')) && i + 1 < text.size() && text.at(i + 1) == c)
                    ++i;
                tokens.append(QString(c));
                ++i;
                continue;
            }
            // The character at i is neither space nor operator, so the name has at least one
            // character and the outer loop always advances.
            int j = i;
            while (j < text.size() && !isOperatorChar(text.at(j)))
                ++j;
            tokens.append(text.mid(i, j - i));
            i = j;
        }
    }

    // The returned value means something only when ok is set: a failed parse under "!" can still
    // return true. Requiring every token to be consumed rejects leftovers such as the second name
    // in "EDIT VIEW" or the bracket in "EDIT)".
    bool evaluate(bool *ok)
    {
        // Only these two need resetting, since parsePrimary restores depth after each nested call,
        // even a failed one.
        position = 0;
        failed = false;
        const bool value = parseOr();
        *ok = !failed && position == tokens.size();
        return value;
    }

private:
    // Gives an empty string past the last token, so callers can compare the result without a
    // bounds check of their own.
    QString peek() const { return position < tokens.size() ? tokens.at(position) : QString(); }

    // Lowest precedence: "A|B&C" is read as "A|(B&C)", so with A true and the other two false the
    // result is true.
    bool parseOr()
    {
        bool value = parseAnd();
        while (!failed && peek() == QLatin1String("|")) {
            ++position;
            // The right side is parsed into a variable before "||" is applied. Written as value ||
            // parseAnd(), a true left side would skip the call, leave its tokens unread and make a
            // valid expression look malformed.
            const bool right = parseAnd();
            value = value || right;
        }
        return value;
    }

    // Binds tighter than "|" and looser than "!", so "!A&B" negates A alone. As in parseOr, the
    // right operand is parsed even when the left is already false, to keep position in step.
    bool parseAnd()
    {
        bool value = parseUnary();
        while (!failed && peek() == QLatin1String("&")) {
            ++position;
            const bool right = parseUnary();
            value = value && right;
        }
        return value;
    }

    // Each "!" flips the flag, so "!!A" equals A. A feature missing from the map reads as false,
    // which makes its negation true.
    bool parseUnary()
    {
        // A run of "!" is counted, not recursed into.
        bool negate = false;
        while (peek() == QLatin1String("!")) {
            ++position;
            negate = !negate;
        }
        const bool value = parsePrimary();
        return negate ? !value : value;
    }

    // Reads one operand: a bracketed expression, a literal or a feature name. On failure it sets
    // failed and returns false; the loops in parseOr and parseAnd then stop, and evaluate()
    // reports the error.
    bool parsePrimary()
    {
        const QString token = peek();
        // The end of input where an operand is due, as after the "&" in "EDIT&".
        if (token.isEmpty()) {
            failed = true;
            return false;
        }
        if (token == QLatin1String("(") || token == QLatin1String("{")) {
            // The closing bracket must be of the same kind, so "(A}" is malformed.
            const QString closing = token == QLatin1String("(") ? QStringLiteral(")") : QStringLiteral("}");
            // Brackets nested deeper than any real requirement are refused
            // as a malformed expression, before the stack runs out.
            if (depth >= maxDepth) {
                failed = true;
                return false;
            }
            // Depth counts the brackets open at this moment, not the total: "(A)&(B)" never goes
            // beyond 1. It must be lowered before the check for the closing bracket, whose early
            // return would otherwise leave it raised.
            ++position;
            ++depth;
            const bool value = parseOr();
            --depth;
            if (peek() != closing) {
                failed = true;
                return false;
            }
            ++position;
            return value;
        }
        // Catches an operator where an operand belongs, such as the ")" in "()" or a leading "|".
        if (token.size() == 1 && isOperatorChar(token.at(0))) {
            failed = true;
            return false;
        }
        ++position;
        // The literals are matched before the map, so a feature named "true" or "false" could not
        // be reached. Matching is case-sensitive: "TRUE" is looked up as a feature.
        if (token == QLatin1String("true"))
            return true;
        if (token == QLatin1String("false"))
            return false;
        return features.value(token, false);
    }

    // Held by reference, so the map must outlive the parser. checkRequirements keeps to this by
    // using the parser as a local.
    const QMap<QString, bool> &features;
    QStringList tokens;
    int position = 0;
    int depth = 0;
    bool failed = false;

public:
    static constexpr int maxDepth = 200;
};

// The names getFeatures looks for in the table's feature list; a listed name that is not here is
// ignored there. tableRows has further names, such as isInDirectedit and haveFilters, which do not
// get their value from that list.
const char *const tableFeatureNames[] = {
    "hierarchical", "groupsonly", "forbiddenGroupChoice", "calcCodesByHierarchy", "showAllStructure",
    "shownumbers", "directedit", "embeddedformedit", "formeditrestricted", "multyinsert", "useownfeatures",
    "useitemsbuffer", "useSerialNumberColumn", "usefieldeditform", "isHorizontalFieldEditForm", "hasShowInfo",
    "hasexport", "hasimport", "writeHistory", "positionInheritance", "useDeleteMarks", "nochangeorder",
    "nochangeitems", "noselect", "nosort", "nofilter", "noadditems", "nodeleteitems", "noscroll", "noaddtofilter",
    "isItemSelected", "isMultySelected", "necessaryTable", "showZoomButton", "performscommit", "forcommit",
    "isItemCommited", "backgroundCreation"};

// One catalogue entry: the name as written in an expression, and its caption for display.
struct CatalogueRow
{
    const char *name;
    const char *description;
};

struct CatalogueGroup
{
    const char *group;
    const CatalogueRow *rows;
    int count;
};

// getFeatures does not derive these from the table's features. An expression using EDIT needs that
// key in the map, or it reads as false.
const CatalogueRow rightsRows[] = {
    {"SELECT", "Действие - чтение"},
    {"INSERT", "Действие - добавление"},
    {"UPDATE", "Действие - изменение"},
    {"DELETE", "Действие - удаление"},
    {"VIEW", "Действие - просмотр"},
    {"ADD", "Действие - интерактивное добавление"},
    {"EDIT", "Действие - редактирование"},
    {"REMOVE", "Действие - интерактивное удаление"},
    {"actionDirectEdit", "Действие - прямое редактирование"}};

const CatalogueRow tableRows[] = {
    {"hierarchical", "Свойство таблицы - иерархический справочник"},
    {"groupsonly", "Свойство таблицы - добавлять только группы в иерархический справочник"},
    {"forbiddenGroupChoice", "Свойство таблицы - невозможен выбор групп"},
    {"calcCodesByHierarchy", "Свойство таблицы - рассчитывать коды по иерархии"},
    {"showAllStructure", "Свойство таблицы - отображать всю структуру до доступных элементов"},
    {"shownumbers", "Свойство таблицы - отображать номера колонок"},
    {"directedit", "Свойство таблицы - разрешено прямое редактирование"},
    {"embeddedformedit", "Свойство таблицы - разрешено редактирование через встроенную форму"},
    {"formeditrestricted", "Свойство таблицы - запрещено редактирование через форму"},
    {"multyinsert", "Свойство таблицы - возможна множественная вставка"},
    {"isInDirectedit", "Свойство таблицы - находится в режиме прямого редактирования"},
    {"isInEmbeddedformedit", "Свойство таблицы - находится в режиме редактирования через встроенную форму"},
    {"isInFormedit", "Свойство таблицы - находится в режиме редактирования через форму"},
    {"isInExplorerViewMode", "Свойство таблицы - находится в режиме просмотра проводник"},
    {"isInListViewMode", "Свойство таблицы - находится в режиме просмотра список"},
    {"isInHierarchyViewMode", "Свойство таблицы - находится в режиме просмотра иерархия"},
    {"isInHierarchicalListViewMode", "Свойство таблицы - находится в режиме просмотра иерархический список"},
    {"useownfeatures",
     "Свойство таблицы - использовать собственные особенности вместо особенностей исходной таблицы"},
    {"useitemsbuffer", "Свойство таблицы - использовать буфер записей"},
    {"useSerialNumberColumn", "Свойство таблицы - использовать столбец с порядковым номером строки"},
    {"usefieldeditform", "Свойство таблицы - редактировать в виде поля ввода"},
    {"isHorizontalFieldEditForm",
     "Свойство таблицы - табличная часть в виде поля ввода имеет горизонтальную компоновку"},
    {"hasShowInfo", "Свойство таблицы - отображать кнопку информации"},
    {"hasexport", "Свойство таблицы - возможна выгрузка данных"},
    {"hasimport", "Свойство таблицы - возможна загрузка данных"},
    {"hasObjectActions", "Свойство таблицы - есть действия над объектами"},
    {"writeHistory", "Свойство таблицы - вести историческую таблицу"},
    {"positionInheritance", "Свойство таблицы - вести наследование позиций"},
    {"useDeleteMarks", "Свойство таблицы - использовать пометки удаления"},
    {"nochangeorder", "Свойство таблицы - запрещено изменение порядка следования строк"},
    {"nochangeitems", "Свойство таблицы - запрещено изменение количества строк"},
    {"noselect", "Свойство таблицы - запрещен выбор полей"},
    {"nosort", "Свойство таблицы - запрещена сортировка"},
    {"nofilter", "Свойство таблицы - запрещена фильтрация"},
    {"noadditems", "Свойство таблицы - запрещено добавление элементов"},
    {"nodeleteitems", "Свойство таблицы - запрещено удаление элементов"},
    {"noscroll", "Свойство таблицы - запрещено произвольное позиционирование в списке"},
    {"noaddtofilter", "Свойство таблицы - не отображается в фильтрах основной таблицы"},
    {"isItemSelected", "Свойство таблицы - выделена запись"},
    {"isMultySelected", "Свойство таблицы - выделено несколько записей"},
    {"partnership", "Свойство таблицы - возможна коллективная работа"},
    {"useFavorites", "Свойство таблицы - доступно добавление в Избранное"},
    {"isFavorites", "Свойство таблицы - наличие в Избранном"},
    {"haveFilters", "Свойство таблицы - заданы фильтры"},
    {"necessaryTable", "Свойство таблицы - обязательно к заполнению"},
    {"showZoomButton", "Свойство таблицы - отображение кнопки масштабирования"},
    {"performscommit", "Свойство таблицы - выполняет фиксацию данных"},
    {"forcommit", "Свойство таблицы - используется для фиксации"},
    {"isItemCommited", "Свойство таблицы - выделенная запись зафиксирована"}};

const CatalogueRow componentRows[] = {
    {"backgroundCreation", "Свойство компонента - создавать в фоне при загрузке формы"}};

const CatalogueRow workModeRows[] = {
    {"showSelectControls", "Режим работы - отображать компоненты выбора"},
    {"showSelectMoveControls", "Режим работы - отображать компоненты выбора для перемещения в группу"},
    {"readOnlyControls", "Режим работы - только чтение"},
    {"hideTree", "Режим работы - отображать иерархический справочник в виде списка"},
    {"hideList", "Режим работы - отображать иерархический справочник в виде дерева"},
    {"showHierarchicalList", "Режим работы - отображать иерархический справочник в виде иерархического списка"},
    {"showPrintButtons", "Режим работы - отображать кнопки печати"},
    {"builtInForm", "Режим работы - встроенная форма"}};

const CatalogueRow changeRows[] = {
    {"undo", "Особенность управления изменениями - есть возможность отменыя"},
    {"redo", "Особенность управления изменениями - есть возможность повторения"}};

const CatalogueRow buttonRows[] = {{"buttonNeedToShow", "Необходимость отображения"}};

const CatalogueRow authorizationRows[] = {
    {"use_db", "Средствами защиты базы данных"},
    {"use_app", "Средствами защиты приложения"},
    {"use_os", "Средствами защиты операционной системы"}};

// Names for listing only. The parser knows the operators by their symbols, so "operatorAnd" inside
// an expression would be looked up as a feature.
const CatalogueRow operatorRows[] = {
    {"operatorAnd", "Группа И"}, {"operatorOr", "Группа ИЛИ"}, {"operatorNot", "Отрицание"}};

// N is deduced from the array, so rows can be added without keeping a count. The name goes through
// QLatin1String and must stay Latin-1, while the Cyrillic captions and group go through codecText.
template<int N>
void appendRows(QList<ObjectBase::ObjectRequirement> &list, const char *group, const CatalogueRow (&rows)[N])
{
    const QString groupText = codecText(group);
    for (const CatalogueRow &row : rows)
        list.append(ObjectBase::ObjectRequirement(QLatin1String(row.name), codecText(row.description), groupText));
}

} // namespace

// Blank text sets no condition and is met. It has to be caught first, because the parser treats an
// expression without tokens as malformed, and malformed text is not met.
bool ObjectBase::checkRequirements(const QMap<QString, bool> &features, const QString &requirements)
{
    if (requirements.trimmed().isEmpty())
        return true;
    RequirementParser parser(requirements, features);
    bool ok = false;
    const bool value = parser.evaluate(&ok);
    return ok && value;
}

bool ObjectBase::checkCreateRequirements(const QMap<QString, bool> &features) const
{
    return checkRequirements(features, requirementsForCreate);
}

bool ObjectBase::checkVisibleRequirements(const QMap<QString, bool> &features) const
{
    return checkRequirements(features, requirements);
}

bool ObjectBase::checkEnabledRequirements(const QMap<QString, bool> &features) const
{
    return checkRequirements(features, requirementsForEnabled);
}

// Tests the raw text without trimming, so spaces alone count as a requirement here, though
// checkRequirements then accepts them.
bool ObjectBase::haveCreateRequirements() const
{
    return !requirementsForCreate.isEmpty();
}

// True even when the expression is empty; checkVisibleRequirements then returns true for the empty
// text.
bool ObjectBase::haveVisibleRequirements() const
{
    return true;
}

bool ObjectBase::haveEnabledRequirements() const
{
    return !requirementsForEnabled.isEmpty();
}

// "nosort_nofilter" gives two names, and doubled or outer underscores add no empty ones. A name
// that itself contains an underscore cannot pass through this format.
QStringList ObjectBase::getTableFeatures(const QString &tableFeatures)
{
    return tableFeatures.split(QLatin1Char('_'), Qt::SkipEmptyParts);
}

// Each name in tableFeatureNames gets an entry, false when the list lacks it. Functional features
// are inserted last, so one that shares a name with an earlier entry replaces its value.
QMap<QString, bool> ObjectBase::getFeatures(const QStringList &tableFeatures)
{
    QMap<QString, bool> features;
    for (const char *name : tableFeatureNames)
        features.insert(QLatin1String(name), tableFeatures.contains(QLatin1String(name)));
    features.insert(QStringLiteral("show_displey_mode_button"), true);
    if (!objectHelper)
        return features;
    for (const ObjectHelper::FunctionalFeatureCache &feature : objectHelper->getFunctionalFeatures()) {
        bool value = feature.value;
        // For a feature under access control the current user's VIEW right replaces the stored
        // value rather than being combined with it. The stored value stays when the feature does
        // not use rights or there is no securityHelper.
        if (feature.useAccessRights && securityHelper)
            value = securityHelper->isAccessCurrentUser(
                ObjectHelper::ObjectInfo(QStringLiteral("functional_feature"), feature.id, 0), QStringLiteral("VIEW"));
        features.insert(feature.name, value);
    }
    return features;
}

QList<ObjectBase::ObjectRequirement> ObjectBase::getAllAuthorizationModes()
{
    QList<ObjectRequirement> list;
    appendRows(list, "Режимы авторизации", authorizationRows);
    return list;
}

QList<ObjectBase::ObjectRequirement> ObjectBase::getAllOperators()
{
    QList<ObjectRequirement> list;
    appendRows(list, "Операторы", operatorRows);
    return list;
}

// Without an objectHelper the list is empty, so getAllRequirements still returns its fixed groups.
QList<ObjectBase::ObjectRequirement> ObjectBase::getAllFunctionalFeatures()
{
    QList<ObjectRequirement> list;
    if (!objectHelper)
        return list;
    const QString group = codecText("Функциональные особенности");
    for (const ObjectHelper::FunctionalFeatureCache &feature : objectHelper->getFunctionalFeatures())
        list.append(ObjectRequirement(feature.name, feature.description, group));
    return list;
}

// The order matters to getRequirementCaption, which takes the first match: a functional feature
// named like a table row is shown with the table row's caption.
QList<ObjectBase::ObjectRequirement> ObjectBase::getAllRequirements()
{
    QList<ObjectRequirement> list;
    appendRows(list, "Права", rightsRows);
    appendRows(list, "Особенности таблиц", tableRows);
    appendRows(list, "Особенности компонент", componentRows);
    appendRows(list, "Режимы работы", workModeRows);
    appendRows(list, "Особенности управления изменениями", changeRows);
    appendRows(list, "Особенности кнопок", buttonRows);
    list.append(getAllAuthorizationModes());
    list.append(getAllFunctionalFeatures());
    list.append(getAllOperators());
    return list;
}

// An empty list means the full catalogue, not "nothing to search". That catalogue is rebuilt on
// each such call, so for many lookups it is cheaper to pass in the result of getAllRequirements.
// An unknown name gives a null string.
QString ObjectBase::getRequirementCaption(const QString &name, const QList<ObjectRequirement> &requirementList)
{
    const QList<ObjectRequirement> searched = requirementList.isEmpty() ? getAllRequirements() : requirementList;
    for (const ObjectRequirement &requirement : searched) {
        if (requirement.name == name)
            return requirement.description;
    }
    return QString();
}
