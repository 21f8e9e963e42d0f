// The program's entry point; the engine's start-up frame does the rest.
int main() { return 0; }
