/*
 * Only the out-of-line virtual destructor of the persistence interface.
 */
#include "workorders/model/IPersistable.h"

IPersistable::~IPersistable() = default;
