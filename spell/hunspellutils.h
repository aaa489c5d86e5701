#pragma once

#include "zvspell_global.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The process-wide spell checker: one Hunspell engine loaded with the
// platform's Russian dictionary, the word list shipped beside it and the
// user's personal word list. Words, paths and suggestions cross the engine
// boundary as UTF-8, so the dictionaries must be UTF-8 too.
class ZVSPELL_EXPORT HunspellUtils : public QObject
{
    Q_OBJECT

public:
    ~HunspellUtils() override;

    // The singleton, created (and its dictionaries loaded) on the first call.
    static HunspellUtils *instance();

    bool spell(const QString &word) const;
    QStringList suggest(const QString &word) const;
    // Appends the word to a word-list file (created with the count line "0"
    // when missing) and loads the file into the engine again.
    bool addWordToDic(const QString &dicPath, const QString &word) const;
    // The same for the user's personal "user.dic".
    bool addWordToLocalUserDic(const QString &word) const;

private:
    HunspellUtils();
};

// Null until the first HunspellUtils::instance() call.
ZVSPELL_EXPORT extern HunspellUtils *hunspellUtils;
