#include "Pictures.h"

namespace pictures {

const char* const Track = ":/assets/track.bmp";
const char* const RunnerRest = ":/assets/runner-rest.bmp";
const char* const RunnerA = ":/assets/runner-a.bmp";
const char* const RunnerB = ":/assets/runner-b.bmp";
const std::initializer_list<const char*> Icon = {
    ":/assets/icon-16.png",  ":/assets/icon-24.png", ":/assets/icon.ico",
    ":/assets/icon-48.png",  ":/assets/icon-64.png", ":/assets/icon-128.png",
    ":/assets/icon-256.png",
};

}  // namespace pictures
