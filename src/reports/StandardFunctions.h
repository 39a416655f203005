#pragma once
// The functions every report may use besides those subsystems register: texts
// (UpperCase, LowerCase, Trim, Copy, Length), numbers (Round, FormatFloat) and IIF. They
// are registered the first time a report script is made.
namespace reports {

void registerStandardFunctions();

}  // namespace reports
