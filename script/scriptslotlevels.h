#pragma once

#include "zvscript_global.h"

#include <QByteArray>
#include <QHash>
#include <QScriptValue>
#include <QStringList>

#include <functional>

class QObject;
class QScriptEngine;
struct QMetaObject;

// The level each method of a script-reachable class needs: one table of
// rows (a class, a level, the names of its slots, signals and invokable
// methods listed at that level), checked in one place, where a call from a
// script enters a wrapped object.
//
// Every object an engine below the full level is given passes
// ScriptHelper::wrapObject, which hands it as the gated wrapper made here:
// Qt Script shows it with its properties but without its slots, its
// children or the methods of its base classes; each method is a function
// of a prototype of the class that asks the table at every call (the
// level of the calling engine at that moment against the method's level
// and the object's reach level) and then calls the method, or answers its
// neutral value and logs the refusal. Below the trusted level the helper
// itself is its face, whose functions ask the table the same way.
//
// Deny by default: a method no row lists needs ScriptHelper::trustedLevel
// (from which on a script is trusted with everything); a method is listed
// lower only when it touches nothing outside the script's own objects (0)
// or what the user reaches under his own rights anyway (1). The built-in
// rows name the classes of the platform by class name; a library or a
// test lists a class of its own with list().
//
// The methods a class declares itself that are no slots (its signals and
// Q_INVOKABLE methods) Qt Script shows on every wrapper of it, past the
// prototype; such an object is handed only at a level that may use all of
// them (ownMethodsLevel).
class ZVSCRIPT_EXPORT ScriptSlotLevels
{
public:
    // The listed level of the method of that name: the row of the class,
    // else of its nearest base class that lists it; -1 when none does.
    static int listedLevel(const QMetaObject *objectClass, const QByteArray &name);
    // The least level a call of that method needs: its listed level, else
    // ScriptHelper::trustedLevel.
    static int callLevel(const QMetaObject *objectClass, const QByteArray &name);
    // The least level at which an object of the class is handed to a
    // script below the full level: the highest call level of the signals
    // and invokable methods the class declares itself; 0 when it has none.
    static int ownMethodsLevel(const QMetaObject *objectClass);
    // The methods a script sees on an object of the class (its own and its
    // base classes', private ones aside) that no row lists.
    static QStringList unlisted(const QMetaObject *objectClass);
    // The names of the methods of the class, own and inherited, as a
    // script calls them (each name once).
    static QList<QByteArray> methodNames(const QMetaObject *objectClass);

    // The built-in table: the class names it has rows for, and a class's
    // rows as method name -> level.
    static QStringList tableClasses();
    static QHash<QByteArray, int> tableRows(const QByteArray &className);

    // Lists names of methods of a class of a library or a test at a level
    // (process-wide, by the class's meta object; a later listing of a name
    // replaces the earlier one).
    static void list(const QMetaObject *objectClass, int level, const QStringList &names);

    // The gated wrapper of the object in the engine (the reach level
    // judged by the caller, ScriptHelper::wrapObject).
    static QScriptValue wrap(QScriptEngine *engine, QObject *object);
    // The helper as a script below the trusted level sees it: a plain
    // object with a function for each of its methods that asks the table
    // at every call.
    static QScriptValue helperFace(QScriptEngine *engine, QObject *helper);
    // What a refused method answers, by the type it returns: an empty
    // text, false, -1, an empty list or map, or undefined.
    static QScriptValue neutralValue(QScriptEngine *engine, int returnType);

    // For tests that walk the table: while one lives on this thread, a
    // call that passes the gate is handed to the probe, not to the method
    // (and answers undefined).
    class ZVSCRIPT_EXPORT EntryProbe
    {
    public:
        using Probe = std::function<void(QObject *object, const QByteArray &name)>;
        explicit EntryProbe(Probe probe);
        ~EntryProbe();
        EntryProbe(const EntryProbe &) = delete;
        EntryProbe &operator=(const EntryProbe &) = delete;
        void entered(QObject *object, const QByteArray &name) const { probe(object, name); }

    private:
        Probe probe;
        EntryProbe *previous = nullptr;
    };
};
