/*
 * Declares the creators that build field editors, and the static registry through which a field
 * finds its creator. A caller hands a FieldInfo, a ChangesChecker and a parent widget to
 * createFieldEdit, and the creator that serves the field receives the same kind of arguments in
 * construct and returns the editor. A concrete creator implements construct and names what it
 * serves through getEditType or getEditTypes. Because the first creator under a key stays there,
 * the order of registration decides who wins a key that two creators claim. The last class also
 * makes the library loadable as a plug-in.
 */
#pragma once

#include "zvmetagui_global.h"

#include "fieldinfo.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// Forward declarations are enough here because the header handles these classes through pointers
// alone. A source file that calls into a FieldEdit or deletes one needs the full class, since
// deleting an incomplete type skips its destructor.
class ChangesChecker;
class FieldEdit;
class QWidget;

// The base of the field-editor creators and the interface of field-editor
// plug-ins. Its static part is the one process-wide registry from edit-type
// keys to creators. A key is an edit type ("string"), an edit type with a
// field meta alias or field name ("string.Цвет"), or a prefix ending in "*"
// that serves every lookup key starting with the text before the "*". The
// first creator registered under a key keeps it; creators are never removed.
class ZVMETAGUI_EXPORT FieldEditCreator : public QObject
{
    Q_OBJECT

public:
    // Takes no arguments, so a subclass that declares no constructor can be default-constructed. A
    // plug-in's root instance has to be creatable in that way.
    FieldEditCreator();
    ~FieldEditCreator() override;

    // Not pure, so a creator may leave it out, as FieldHtmlEditCreator does. It takes no
    // FieldInfo: what a creator serves cannot depend on the field being edited.
    virtual QString getEditType() const;
    // The list form lets one creator object answer for several edit types.
    virtual QStringList getEditTypes() const;
    // The one method a creator must supply. The editors in fieldflowedits.cpp accept a null
    // changesChecker and then report to none, and they use parent both for themselves and for the
    // widget they make.
    virtual FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) = 0;

    // The registry holds on to the pointer and has no call to take it back, so the creator must
    // live as long as lookups can happen. A creator on the stack would leave a dangling pointer
    // behind.
    static void addFieldEditCreator(FieldEditCreator *creator);
    // The multiline flag takes part in the choice of creator. To learn beforehand which creator
    // will be used, pass findFieldEditCreator the same fieldInfo and the same flag.
    static FieldEdit *createFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent,
                                      bool multiline = false);
    // The creator that createFieldEdit would use, or null.
    static FieldEditCreator *findFieldEditCreator(const FieldInfo &fieldInfo, bool multiline = false);
    static QStringList getAllFieldEditTypes();
    // The registry's keys in their order.
    static QStringList getFieldEditCreatorKeys();
    // Works from a ready key alone, while findFieldEditCreator starts from a whole FieldInfo.
    static FieldEditCreator *getFieldEditCreator(const QString &key);

    // The three load functions return nothing, so a caller sees their effect through the lookups
    // and the key list. Where two of them offer the same key, the one that runs earlier supplies
    // the creator, so changing their order can change which editor a field gets.
    static void loadImportantInternalFieldEditCreators();
    static void loadFieldEditCreators();
    static void loadInternalFieldEditCreators();
};

// This string is compared at run time. After a change to it, plug-ins built with the old string no
// longer cast to FieldEditCreator and must be rebuilt.
#define FieldEditCreator_iid "Vorn.ZV.FieldEditCreator/1.0"
// Must stand after the class and before the Q_INTERFACES below that names it. It makes
// qobject_cast to FieldEditCreator ask the object for the interface string, so a class answers
// when it, or a base of it, lists the interface in Q_INTERFACES. The built-in creators without
// that line give null from such a cast.
Q_DECLARE_INTERFACE(FieldEditCreator, FieldEditCreator_iid)

// The built-in creators. Each answers its fixed key and builds its editor
// with the three arguments unchanged.
class ZVMETAGUI_EXPORT FieldTextEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

// Like the other built-in creators it has no fields and no constructor of its own. One instance
// can therefore build any number of editors, and what differs between them lives in the editors.
class ZVMETAGUI_EXPORT FieldCheckBoxEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldIntegerEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldTextWithNullEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldLongTextEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

// A sibling of FieldLongTextEditCreator, not a subclass: a change to one creator does not reach
// the other, and the two need different keys or the later one would never be registered.
class ZVMETAGUI_EXPORT FieldBigLongTextEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldColorEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldPriceEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldFloatEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldDateTimeEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

// The date, time and date-time creators are independent of one another as well; none falls back on
// another's construct.
class ZVMETAGUI_EXPORT FieldDateEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldTimeEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldEditableListEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldListEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldOptionEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldFilterQueryEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldPropertiesListEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldMultyLineEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldImageEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

// Derives from the common base although FieldImagePlusEdit itself extends FieldImageEdit, so
// changes to FieldImageEditCreator::construct have to be repeated here when they matter to both.
class ZVMETAGUI_EXPORT FieldImagePlusEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldDictTextEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldLabelCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT BannedForEditCellLabelFieldEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldInvincibleCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldScriptEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldLinkListEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldComplexEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldFlowListEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldJsonEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

class ZVMETAGUI_EXPORT FieldQmlEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

// Answers "html" and "formatted_text" through getEditTypes; its own key is
// empty.
class ZVMETAGUI_EXPORT FieldHtmlEditCreator : public FieldEditCreator
{
    Q_OBJECT

public:
    QStringList getEditTypes() const override;
    // The call does not say which of the two edit types was looked up; a difference between them
    // can come from fieldInfo alone.
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};

// The path editor's creator is also the library's own plug-in entry: the
// library file put into a "plugins/fieldedits" directory loads as a
// field-editor plug-in whose root instance is one PathFieldEditCreator.
class ZVMETAGUI_EXPORT PathFieldEditCreator : public FieldEditCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.PathFieldEditCreator")
    Q_INTERFACES(FieldEditCreator)

public:
    // The Q_INTERFACES line above is what lets qobject_cast find FieldEditCreator in the plug-in's
    // root instance. The IID in Q_PLUGIN_METADATA is a different string from FieldEditCreator_iid,
    // so the cast, not the metadata, shows that the interface is there. Qt allows one
    // Q_PLUGIN_METADATA class per library, so no second creator here can carry it.
    QString getEditType() const override;
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override;
};
