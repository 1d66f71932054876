#pragma once

#include "projecttext.h"

// The reference rewrite, plain and slow: 0 doubles as "not found", an adjacent-exchange sort
// that extracts keys at every comparison, and gap removal that stops only at a directive or at
// the end of the text. The fast rewrite must match it wherever a mend does not apply.
void literalSortUsesBlock(ProjectText &text);
