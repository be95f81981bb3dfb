// The memory stream used as read buffer of the write-through cache.
#pragma once

#include "UStream.h"

class TEnhancedMemoryStream : public TMemoryStream
{
public:
    using TMemoryStream::TMemoryStream;
};
