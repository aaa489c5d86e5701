# Builds the resource text of numeral.js: the npm package's file with the
# default locale switched to "ru", followed by our additions.
#   cmake -DSOURCE=... -DADDITIONS=... -DOUTPUT=... -P numeral.cmake
file(READ "${SOURCE}" library)
string(FIND "${library}" "VERSION = '2.0.6'" version_at)
if(version_at EQUAL -1)
  message(FATAL_ERROR "${SOURCE} is not numeral.js 2.0.6")
endif()
set(defaults "currentLocale: 'en',")
string(FIND "${library}" "${defaults}" first)
string(FIND "${library}" "${defaults}" last REVERSE)
if(first EQUAL -1 OR NOT first EQUAL last)
  message(FATAL_ERROR "The default locale of ${SOURCE} was not found exactly once")
endif()
string(REPLACE "${defaults}" "currentLocale: 'ru'," library "${library}")
file(READ "${ADDITIONS}" additions)
file(WRITE "${OUTPUT}" "${library}\n${additions}")
