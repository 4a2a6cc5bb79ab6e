#pragma once

namespace testing_support {

// Points HOME and the XDG data, cache and config folders at a fresh temporary folder (under
// $TMPDIR or /tmp), so that tests never see or touch the user's data.
//
// The folder is removed once this process has ended, however it ends, by a detached helper
// that first kills every process still running with the folder in its environment: WebKit's
// network and web processes outlive the UI process for a moment and would write into it.
//
// Call it first in main(), while the process has one thread (it forks).
void use_private_home();

} // namespace testing_support
