// Host entry point: reads the host options and starts a front end.
int main() { return 0; }
