#pragma once

#include <QReadWriteLock>

// Internal to the translator interface: the lock that guards the shared
// engine and the generation of its metadata cache.
namespace translatorinternal {

// Translations, parses and views lock for reading; loads of the cache and
// of the access rights swap their new content in under the write lock.
QReadWriteLock &engineLock();

// Called under the write lock whenever the cache's records may move or go.
void bumpCacheGeneration();

} // namespace translatorinternal
