#pragma once

// The test classes of one tests/<folder> share one program. Every test file keeps its own main
// as written (QTEST_MAIN, QTEST_GUILESS_MAIN, QTEST_APPLESS_MAIN, QUILLORY_TEST_MAIN...), but
// the main becomes a function registered under the file's name, and the program's one main
// (TestMain.cpp) runs the file that its first argument names, alone in its process. This
// header reaches every test source through the tests' precompiled header, so it is in force
// before a test file includes Qt Test (whose include guard then keeps these definitions).

#include <QtTest/QtTest>

namespace quillory::test {

using TestRun = int (*)(int argc, char* argv[]);

// Registers `run` under the base name of `file` (tst_x.cpp -> "tst_x").
struct TestRegistration {
    TestRegistration(const char* file, TestRun run);
};

}  // namespace quillory::test

// Qt Test's own main, word for word, as a registered function instead of main(). Test files are
// compiled several to a unit, so the function and its registration take a name of their own per
// file (__COUNTER__, expanded once and pasted into both).
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...) QUILLORY_TEST_MAIN_NUMBERED(__COUNTER__, TestObject, __VA_ARGS__)
#define QUILLORY_TEST_MAIN_NUMBERED(number, TestObject, ...) QUILLORY_TEST_MAIN_AS(number, TestObject, __VA_ARGS__)
#define QUILLORY_TEST_MAIN_AS(number, TestObject, ...)                                       \
    static int quilloryTestMain##number(int argc, char* argv[]) {                            \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                  \
        __VA_ARGS__                                                                          \
        TestObject tc;                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                           \
        return QTest::qExec(&tc, argc, argv);                                                \
    }                                                                                        \
    static const ::quillory::test::TestRegistration quilloryTestRegistration##number(        \
        __FILE__, quilloryTestMain##number);
