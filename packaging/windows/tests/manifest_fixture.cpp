// A program that does nothing, built with a manifest that breaks one of
// Windows' rules, for the test of check-manifests.
int main() { return 0; }
