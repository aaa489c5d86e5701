// The caption cell of a property row with its help button and marker icon.
#include "widgets/propertylabel.h"

#include "fieldedits/fieldedit.h"

#include "hierarchicaltable.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QFontMetrics>
#include <QPixmap>
#include <QResizeEvent>
#include <QToolButton>
#include <QTreeWidgetItem>

PropertyLabel::PropertyLabel(HierarchicalTreeWidget *_tree, QTreeWidgetItem *_row, const QString &text)
    : QLabel(text), tree(_tree), row(_row)
{
    setWordWrap(true);
}

// The button and the icon are children of this label. Deleting them here takes them off its child
// list, so the base destructor does not delete them again; a part that was not created is null,
// and deleting null does nothing.
PropertyLabel::~PropertyLabel()
{
    delete helpButton;
    delete icon;
}

void PropertyLabel::createHelpButton(const QString &_helpKey, FieldEdit *_linkedFieldEdit, const QString &_helpQuery)
{
    // The button is built and connected once, so a click runs the slot once however often this is
    // called. The key, edit and query below are replaced on each call.
    if (!helpButton) {
        helpButton = new QToolButton(this);
        helpButton->setAutoRaise(true);
        if (styleHelper)
            helpButton->setIcon(styleHelper->getIcon(QStringLiteral("menu/help_for_label")));
        connect(helpButton, &QToolButton::clicked, this, &PropertyLabel::helpButtonClicked);
    }
    helpKey = _helpKey;
    linkedFieldEdit = _linkedFieldEdit;
    helpQuery = _helpQuery;
}

void PropertyLabel::createIcon(const QString &imageName)
{
    // The first icon stays: a later call with another image name changes nothing.
    if (icon || imageName.isEmpty())
        return;
    icon = new QLabel(this);
    icon->setMaximumSize(7, 7);
    const QString path = systemUtils ? systemUtils->getImage(imageName) : QString();
    icon->setPixmap(QPixmap(path).scaled(7, 7, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    icon->setGeometry(width() - 9, (minimumHeight() - 7) / 2, 7, 7);
}

void PropertyLabel::setIconVisible(bool visible)
{
    if (icon)
        icon->setVisible(visible);
}

void PropertyLabel::resizeToContents()
{
    const int w = width();
    // The rectangle's width decides where the text wraps; 1000 is just roomy. A text 32 high with
    // a line width of 1 gives h = 34 and a row hint of 36.
    const int h = QFontMetrics(font()).boundingRect(QRect(0, 0, w, 1000), Qt::TextWordWrap, text()).height()
                  + 2 * lineWidth();
    // Equal limits fix the height. A resize event this sets off comes back here with the same
    // width, gets the same h and so settles.
    setMinimumHeight(h);
    setMaximumHeight(h);
    if (row)
        row->setSizeHint(0, QSize(w, h + 2 * lineWidth()));
    if (tree)
        tree->updateWidgetGeometries();
    if (helpButton)
        helpButton->setGeometry(w - 16, (h - 16) / 2, 16, 16);
    if (icon)
        icon->setGeometry(w - 9, (h - 7) / 2, 7, 7);
}

void PropertyLabel::resizeEvent(QResizeEvent *event)
{
    // A new width wraps the text differently, so the height has to be worked out again after each
    // resize.
    QLabel::resizeEvent(event);
    resizeToContents();
}

QString PropertyLabel::currentHelpText()
{
    const bool formatKey = helpKey == QLatin1String("edit_format") || helpKey == QLatin1String("view_format");
    if (!formatKey)
        return helpPage(helpKey, QString());
    if (!linkedFieldEdit || !objectDataHelper)
        return QString();
    // Going through a number means that just digits reach the query below; a value that is not a
    // number becomes 0.
    quint64 value = linkedFieldEdit->getField().currentValue.toULongLong();
    if (!helpQuery.isEmpty() && queryExecutor) {
        QString query = objectHelper ? objectHelper->setTemplatesToQuery(helpQuery) : helpQuery;
        query.replace(QStringLiteral("@linkedEditValue@"), QString::number(value));
        const QueryExecutor::QueryResult result = queryExecutor->execQuery(
            QStringLiteral("NATIVE ") + query, QueryExecutor::QueryParams(1, 1), true,
                                                            QueryBindValueList(), QueryBindValueList(), true, false,
                                                            DBUtils::defaultConnectionName);
        // Without a row the edit's own value stays in use as the base type's id.
        if (!result.isEmpty())
            value = result.getRecordValue(0).toULongLong();
    }
    ObjectDataUnit *unit = objectDataHelper->getMetaDataUnit(
        ObjectHelper::ObjectInfo(QStringLiteral("base_type"), value, 0),
        ObjectHelper::ObjectInfo(QStringLiteral("base_types"), 0, 0), ObjectHelper::ObjectInfo());
    if (!unit)
        return QString();
    // The unit stays with the data layer; handed out again it is not read twice.
    if (!unit->isRefreshed())
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    const QString typeName = unit->getObjectFieldValue(QStringLiteral("Имя"), 0).toString();
    return helpPage(helpKey, typeName);
}

void PropertyLabel::helpButtonClicked()
{
    // The text is built on each click, so it follows the linked edit's current value.
    const QString text = currentHelpText();
    if (!text.isEmpty() && systemUtils)
        systemUtils->showHtmlMessage(text, QString(), false, false, 14);
}
