// Links the whole navigation layer with its own dependencies only (the Qt
// platform layer, the core, Qt): the build fails when navigation calls into
// the window layer above it. Never run.
int main() { return 0; }
