// The end of a run's programs: the summary of the RUN and PRERUN programs that did not run, or
// that ended with a non-zero status, in the log and on standard error once the screen is gone,
// and the exit status that an unattended run ends with when a program did not run.
#pragma once

namespace wf {

// Logs the summary and leaves it for standard error at the end. Returns kStatusProgramNotRun
// when `unattended` and a program did not run, else 0.
int summarise_programs(bool unattended);

}  // namespace wf
