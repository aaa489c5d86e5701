#pragma once

// The per-unit caches that the object helper's walk from an object fills
// (ObjectHelper::addObjectToCache: the captions, descriptions, aliases and
// image suffixes of every object unit below it, and each unit's children),
// taken from their stored form (objecthelper_cachestore.h) while the
// metabase tables the walk's statements read are unchanged: two statements
// instead of one for each unit and kind.

#include "zvmetabase_global.h"
#include "objecthelper.h"

namespace metacachestore {

// What helper.addObjectToCache(object) leaves in the caches. From the stored
// form when it is current (an entry already in a cache is kept, as the walk
// keeps it); otherwise the walk runs and its result is stored for the next
// start. The walk runs as before, and nothing is stored, without a local
// cache table (an application server hands out the caches itself) or when
// a statement of the walk reads anything but tables of the meta schema
// (what else it reads could change without the metabase changing). True
// when the stored form was used.
ZVMETABASE_EXPORT bool addObjectToCacheFromStore(ObjectHelper &helper, const ObjectHelper::ObjectInfo &object);

} // namespace metacachestore
