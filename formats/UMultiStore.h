// Storing a multi's components as the editors do, and finding entries to store into.
#pragma once

#include "UMulti.h"

// Whether entry `id` holds a multi (unused records carry Lookup -1 or Size 0).
bool MultiUsed(TMultiProvider &provider, int id);
// The first unused ID below the index's end, else the index's length (a new record).
int FirstFreeMulti(TMultiProvider &provider);
// Replaces entry `id` with the components in the provider's record size
// (an empty list clears the entry) and raises the change notice, as an
// editor's OK does. A read-only provider stores nothing: EMulError says so.
void StoreMulti(TMultiProvider &provider, int id, const std::vector<TMultiComponent> &components);
