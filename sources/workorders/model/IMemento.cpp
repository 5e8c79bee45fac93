/*
 * Gives IMemento its defaulted destructor out of line.
 */
#include "workorders/model/IMemento.h"

IMemento::~IMemento() = default;
