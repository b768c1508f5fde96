#pragma once
#include "platform/SingleLine.h"

namespace pad {

using platform::keepOneLine;

}  // namespace pad
