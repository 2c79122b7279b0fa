// A shared object the Library tests load.
extern "C" int talvorTestAnswer(int x) {
    return x * 2 + 1;
}
