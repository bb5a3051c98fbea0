#include "shell/ShellBrowserError.h"
