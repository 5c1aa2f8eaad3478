#pragma once

// Process-wide frame metrics shared by every CFramelessHelper and by the shadow dialog's title
// bar. Main thread.
namespace framix_detail {

unsigned int& SharedBorderWidth();
unsigned int& SharedTitleHeight();

} // namespace framix_detail
