// unit_write_failure.hpp
// Why the last write of a file unit failed. A unit whose write, flush or close fails reports
// it in Fortran_Io_Message as "Write error on file "<path>": <reason>", and a file that cannot
// be opened to be written names itself and its reason there too; the reason alone is kept
// here as well, for a caller that words its own message about the file.
#pragma once
#include <string>

namespace orvl {

/// The reason of the last failed open to write, write, flush or close of a unit on this
/// thread, as the system gives it ("No space left on device"); "" before any, and after an
/// output refused (a link of another user), which Fortran_Io_Message explains.
std::string Unit_Write_Failure_Reason();

/// The end of a message about a file that could not be opened, written or closed through a
/// unit: " (<reason>)", the reason of the last failure of a file unit on this thread as the
/// system says it ("No space left on device"), or what the units said of an output they
/// refused; "" when they know of none.
std::string Unit_Failure_Reason_Text();

}  // namespace orvl
