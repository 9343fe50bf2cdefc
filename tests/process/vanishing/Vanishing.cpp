// A library the test layer needs a function of; the copy the test puts
// beside it lacks that function (Vanished.cpp).
extern "C" unsigned long condivo_test_vanishing() { return 0; }
