// Linked with every object of the core, whether a program uses it yet or not: a platform call the
// core declares but this build does not define fails the build here, not in the first program
// that happens to reach it.
int main() { return 0; }
