// The same library without the function the layer calls.
extern "C" unsigned long condivo_test_other() { return 0; }
