#pragma once

#include <functional>

#include "windows_api.h"

// How the loader contains avrdude on Windows: started suspended, in a job
// object of its own that ends it, with all it starts, once the job's last
// handle closes.
namespace brenvale::upload {

// A job object that ends every process in it once its last handle closes;
// null where the system makes none.
HANDLE KillOnCloseJob();

// Creates the process, suspended, with these flags besides those of the
// run: false, with GetLastError's code, where it cannot.
using CreateSuspended = std::function<bool(DWORD extraFlags, PROCESS_INFORMATION& process)>;

enum class JobStart { kNotStarted, kOutside, kInside };

// Creates the process by create and puts it in the job: kInside, or
// kOutside where it could go in by no means and runs uncontained;
// kNotStarted where create failed, with GetLastError's code.
JobStart StartInJob(HANDLE job, const CreateSuspended& create, PROCESS_INFORMATION& process);

}  // namespace brenvale::upload
