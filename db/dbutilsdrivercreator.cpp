/*
 * Defines the plug-in interface's constructor and virtual destructor inside this library.
 */
#include "dbutilsdrivercreator.h"

DBUtilsDriverCreator::DBUtilsDriverCreator() = default;

DBUtilsDriverCreator::~DBUtilsDriverCreator() = default;
