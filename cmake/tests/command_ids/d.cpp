// Numbers of the same size in a file that handles no window message are
// something else (a formula function's id): left alone.
int functionKind(int id) {
    switch (id) {
        case 45996: return 1;
        default: return id == 45993 ? 2 : 0;
    }
}
