/*
 * On Windows the help text always takes the Windows dialect.
 */
#include "platform/help_dialect.h"

HelpDialect SystemHelpDialect() { return HelpDialect::Windows; }
