#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace brenvale::upload {

// brenvale-carica-sketch, from the arguments after its name to its exit
// status: 0 once the sketch is on the board, 1 when it could not be put
// there, 2 for a command line it does not take. A stop that becomes true
// (the user's Ctrl+C) ends the upload.
int RunLoaderCommand(const std::vector<std::string>& args, const std::atomic<bool>* stop = nullptr);

}  // namespace brenvale::upload
