// The keywords a driver needs in its connection string, and the completion asked with them
// before the first attempt: no driver here has a prompt of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/communicator.h"

namespace kalvar {

// What the driver named by driver (an odbcinst.ini name or a library path, as the DRIVER
// attribute holds it) needs: what it is known to need, or for a driver not known here what it
// answers to SQLBrowseConnect. Empty when neither tells.
// askDriver false: only what is known here, the driver not asked.
std::vector<TConnectionKeyword> driverConnectionKeywords(const std::string& driver,
                                                         bool askDriver = true);

// The library file odbcinst.ini names for driver (a driver name as the DRIVER attribute holds
// it; a path stands for itself); empty when no installed driver has the name.
std::string driverLibrary(const std::string& driver);

// The required keywords of an answer of SQLBrowseConnect, "KEY:Prompt=?;*OPT:Prompt={a,b}=?",
// in its order, each marked required; the optional ones (marked "*") are left out.
std::vector<TConnectionKeyword> browseResultKeywords(const std::string& browseResult);

// The string of the first attempt: when connectionString holds no attribute but DRIVER and the
// driver's keywords are known, the one the owner window's completion returns; otherwise
// connectionString. nullopt when the user cancelled.
std::optional<std::string> completedBeforeConnecting(TOwnerWindow& owner,
                                                     const std::string& connectionString);

}  // namespace kalvar
