/*
 * Gives the carried pictures their file names, each spelled as artwork::AllFiles writes it;
 * icon.ico stands where icon-32.png would.
 */
#include "Pictures.h"

namespace pictures {

const char* const Track = "track.bmp";
const char* const RunnerRest = "runner-rest.bmp";
const char* const RunnerA = "runner-a.bmp";
const char* const RunnerB = "runner-b.bmp";
const std::initializer_list<const char*> Icon = {
    "icon-16.png", "icon-24.png",  "icon.ico",     "icon-48.png",
    "icon-64.png", "icon-128.png", "icon-256.png",
};

}  // namespace pictures
