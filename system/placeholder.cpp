// Defines one function that returns 0 and touches no state.
int zvsystemPlaceholder() { return 0; }
