// The entry base.
#include "UMulBlock.h"

TMulBlock::~TMulBlock() = default;
