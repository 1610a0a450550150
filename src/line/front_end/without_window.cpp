// The front ends of a build without Qt: standard output's view only.
#include "line/front_end/front_end.h"

std::string FrontEndProblem(bool window) { return window ? "this build has no window" : ""; }

std::unique_ptr<IFrontEnd> MakeFrontEnd(bool /*window*/, int& /*argc*/, char** /*argv*/,
                                        CSignalWatch& /*signals*/, ViewKind kind,
                                        COutputQueue& output) {
    return MakeOutputFrontEnd(kind, output);
}
