#pragma once
#include "platform/rtl/Exceptions.h"

// The exception class of the shell components; it carries a message only.
class EShellBrowserError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};
