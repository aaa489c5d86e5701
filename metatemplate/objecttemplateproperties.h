/*
 * Defines the property kinds that describe parts of a form template: signals, signal-to-handler
 * connections, scripts, rectangles, layout margins and grid cells. Each class extends
 * ObjectProperty, can be built from a QVariantMap and gives its state back through toMap, while
 * clone hands out a copy as the base type, so code holding a mixed list needs no knowledge of the
 * concrete class. Scripts and the layout classes also override the FieldInfo conversions; signals
 * and connections keep the inherited ones. QObject cannot be copied, so the constructors taking a
 * pointer to another property copy by hand, and a new field has to be considered there, in the map
 * constructor and in toMap.
 */
#pragma once

#include "zvmetatemplate_global.h"
#include "objectproperty.h"

#include <QMargins>
#include <QRect>
#include <QRegExp>

// A signal a form object offers for fast connection. Several may share a
// name in one list, so uniqueProperty is false.
class ZVMETATEMPLATE_EXPORT ObjectSignalProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectSignalProperty(const QVariantMap &map, QObject *_owner);
    // The HTML text comes last, after both flags. A string literal passed as the third argument
    // would still compile, because a pointer converts to bool, and would end up as
    // _privateProperty = true.
    ObjectSignalProperty(const QString &_name = QString(), const QString &_description = QString(),
                         bool _privateProperty = true, bool _isFast = true,
                         const QString &_htmlDescription = QString());
    explicit ObjectSignalProperty(ObjectSignalProperty *other);

    ObjectProperty *clone() override;
    QVariantMap toMap() const override;

    // Works on the caller's list through the reference, so it is static and needs no existing
    // property. The argument order differs from the constructor: here both descriptions stand side
    // by side before the flags, and swapping them compiles without a warning.
    static void addOrEditProperty(const QObject *_owner, ObjectPropertyList &properties, const QString &signal,
                                  const QString &_description, const QString &_htmlDescription,
                                  const QString &_group, bool _privateProperty, bool _isFast);

    QString description;
    QString htmlDescription;
    bool isFast = true;
};

// One connection from a signal of a calling object to a handler of a
// handling object; each side is named or given by a (not owned) pointer.
class ZVMETATEMPLATE_EXPORT ObjectCallHandlerProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectCallHandlerProperty(const QVariantMap &map, QObject *_owner);
    // Both sides are given by name here. The type of the third and fifth arguments selects the
    // overload: strings lead here, a QObject pointer to one of the next two.
    ObjectCallHandlerProperty(const QString &_name = QString(), const QString &_call = QString(),
                              const QString &_callObjectName = QString(), const QString &_handler = QString(),
                              const QString &_handlerObjectName = QString(),
                              const QVariantMap &_handlerProperties = QVariantMap(),
                              const QString &_handlerScriptFileName = QString(), bool _privateProperty = true,
                              bool _isFast = false);
    // For a handling object that already exists: the caller is named, the handler is given by
    // signature and pointer. There is no parameter for handler properties, a script file or
    // isFast.
    ObjectCallHandlerProperty(const QString &_name, const QString &_call, const QString &_callObjectName,
                              const QString &_handlerSignature, QObject *_handlerObject, bool _privateProperty);
    // The mirror case: the calling object exists and is given by pointer, while the handler is
    // named and may come with properties and a script file.
    ObjectCallHandlerProperty(const QString &_name, const QString &_callSignature, QObject *_callObject,
                              const QString &_handler, const QString &_handlerObjectName,
                              const QVariantMap &_handlerProperties, const QString &_handlerScriptFileName,
                              bool _privateProperty);
    explicit ObjectCallHandlerProperty(ObjectCallHandlerProperty *other);

    ObjectProperty *clone() override;
    QVariantMap toMap() const override;

    QString call;
    QString callObjectName;
    QString callSignature;
    // A plain pointer, which Qt does not reset when the object is destroyed, so the object must
    // live for as long as this pointer is used. The same holds for handlerObject.
    QObject *callObject = nullptr;
    QString handler;
    QString handlerObjectName;
    QString handlerSignature;
    QObject *handlerObject = nullptr;
    QVariantMap handlerProperties;
    QString handlerScriptFileName;
    // Off by default, the opposite of ObjectSignalProperty, so a connection has to ask for it.
    bool isFast = false;
};

// A script of a template: a text, or a file with a function to call.
class ZVMETATEMPLATE_EXPORT ObjectTemplateScriptProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectTemplateScriptProperty(const QVariantMap &map, QObject *_owner);
    // The file form has no default arguments, so all five must be given. A call with just three
    // strings selects the next constructor and is taken as name, description and text.
    ObjectTemplateScriptProperty(const QString &_name, const QString &_fileName, const QString &_functionName,
                                 const QString &_properties, bool _privateProperty);
    ObjectTemplateScriptProperty(const QString &_name = QString(), const QString &_description = QString(),
                                 const QString &_text = QString(), bool _privateProperty = true);
    explicit ObjectTemplateScriptProperty(ObjectTemplateScriptProperty *other);

    ObjectProperty *clone() override;
    FieldInfo toFieldInfo() override;
    void fromFieldInfo(const FieldInfo &fieldInfo) override;
    QVariantMap toMap() const override;

    QString description;
    QString text;
    QString fileName;
    QString functionName;
    QString properties;
    // Separate from text, and no constructor has a parameter of its own for it.
    QString fileContents;
};

// The rectangle of a form object, text form "[(x, y), wxh]".
class ZVMETATEMPLATE_EXPORT ObjectGeometryProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectGeometryProperty(const QVariantMap &map, QObject *_owner);
    ObjectGeometryProperty(const QString &_name, const QString &geometry, bool _privateProperty = true,
                           const QString &_defaultValue = QStringLiteral("[(0, 0), 0x0]"));
    // QRect(10, 20, 300, 40) corresponds to the text "[(10, 20), 300x40]": position first, then
    // size, not the right and bottom edges.
    ObjectGeometryProperty(const QString &_name, const QRect &rect, bool _privateProperty = true,
                           const QString &_defaultValue = QStringLiteral("[(0, 0), 0x0]"));
    ObjectGeometryProperty(const QString &_name, int _x, int _y, int _width, int _height,
                           bool _privateProperty = true,
                           const QString &_defaultValue = QStringLiteral("[(0, 0), 0x0]"));
    explicit ObjectGeometryProperty(ObjectGeometryProperty *other);

    ObjectProperty *clone() override;
    FieldInfo toFieldInfo() override;
    void fromFieldInfo(const FieldInfo &fieldInfo) override;
    QVariantMap toMap() const override;

    QString getGeometry() const;
    bool setGeometry(const QString &text);
    bool setGeometry(const QRect &rect);
    bool setGeometry(int _x, int _y, int _width, int _height);
    QRect getRect() const;
    QString getDefault() const;
    void setDefault(const QString &text);
    bool isDefault() const;
    bool isNull() const;

    static void addOrEditProperty(const QObject *_owner, ObjectPropertyList &properties, const QString &_name,
                                  const QRect &rect, const QString &_group, bool _privateProperty);

    // These zeros describe the same rectangle as the default text "[(0, 0), 0x0]" in the
    // constructors, so change them together.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The default is held as text while the current value is held as four numbers, so comparing
    // them needs a conversion of one side.
    QString defaultValue;
};

// The four margins of a layout, text form "[left, top, right, bottom]".
class ZVMETATEMPLATE_EXPORT ObjectLayoutMarginsProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectLayoutMarginsProperty(const QVariantMap &map, QObject *_owner);
    ObjectLayoutMarginsProperty(const QString &_name, const QString &margins, bool _privateProperty = true);
    ObjectLayoutMarginsProperty(const QString &_name, const QMargins &margins, bool _privateProperty = true);
    // Same order as the QMargins constructor: 9, 6, 9, 0 means left 9, top 6, right 9 and no
    // bottom margin.
    ObjectLayoutMarginsProperty(const QString &_name, int _left, int _top, int _right, int _bottom,
                                bool _privateProperty = true);
    explicit ObjectLayoutMarginsProperty(ObjectLayoutMarginsProperty *other);

    ObjectProperty *clone() override;
    FieldInfo toFieldInfo() override;
    void fromFieldInfo(const FieldInfo &fieldInfo) override;
    QVariantMap toMap() const override;

    QString getStringMargins() const;
    bool setMargins(const QString &text);
    bool setMargins(const QMargins &margins);
    bool setMargins(int _left, int _top, int _right, int _bottom);
    QMargins getMargins() const;
    bool isDefault() const;

    static void addOrEditProperty(const QObject *_owner, ObjectPropertyList &properties, const QString &_name,
                                  const QMargins &margins, const QString &_group, bool _privateProperty);

    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    QString defaultValue;
    // A QRegExp keeps the captures of its last match inside itself, so each property has its own
    // instead of sharing one.
    QRegExp regExp;
};

// The cell of an object in a grid layout, text form "[row, col, rowSpan, colSpan]".
class ZVMETATEMPLATE_EXPORT ObjectLayoutPositionProperty : public ObjectProperty
{
    Q_OBJECT

public:
    ObjectLayoutPositionProperty(const QVariantMap &map, QObject *_owner);
    ObjectLayoutPositionProperty(const QString &_name, const QString &position, bool _privateProperty = true);
    // Row and column come before the spans, as in QGridLayout::addWidget. For example 2, 0, 1, 3
    // is the third row, starting in the first column and three columns wide.
    ObjectLayoutPositionProperty(const QString &_name, int _row, int _col, int _rowSpan, int _colSpan,
                                 bool _privateProperty = true);
    explicit ObjectLayoutPositionProperty(ObjectLayoutPositionProperty *other);

    ObjectProperty *clone() override;
    FieldInfo toFieldInfo() override;
    void fromFieldInfo(const FieldInfo &fieldInfo) override;
    QVariantMap toMap() const override;

    QString getPosition() const;
    bool setPosition(const QString &text);
    bool setPosition(int _row, int _col, int _rowSpan, int _colSpan);
    int getRow() const;
    int getCol() const;
    int getRowSpan() const;
    int getColSpan() const;
    bool isDefault() const;
    // Whether a grid can place the cell: row and column from 0 below
    // gridLimit, spans from -1 (to the end) up to gridLimit. A layout takes
    // room for every row and column up to the cell, so a cell far out (a
    // typing slip of a few zeros) would take all memory.
    bool fitsGrid() const;
    // By the bounds above, row 9999 passes and row 10000 does not, while a span of 10000 still
    // passes. Using the value directly is fine, but binding it to a reference, as qMin does,
    // requires a definition in a source file.
    static const int gridLimit = 10000;

    int row = 0;
    int col = 0;
    // Spans start at 1, not 0, so an untouched property means the single top left cell, "[0, 0, 1,
    // 1]".
    int rowSpan = 1;
    int colSpan = 1;
    QRegExp regExp;
};
