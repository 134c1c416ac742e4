// Process entry point of zix97.
#include <cstdio>

int main(int argc, char** argv) {
    std::fprintf(stderr, "zix97: run control is not built yet\n");
    return 1;
}
