// Declarations of the sample program's functions, shared by its sources and
// by the unit tests. Every name has C linkage so that its symbol is exactly
// the name.
#pragma once

extern "C" {

#ifdef SAMPLE_REDUCED
int SwitchStatement(int v);
#else
int SwitchStatement(int v, int w);
int VariableNumberArgs(int count, ...);
#endif

// None of these is marked noreturn: callers keep the code after each call.
int NonReturnCall1(int a);
int NonReturnCall2(int a);
int NonReturnCallTestHard(int a);
int NonReturnCallTestEasy(int a);

#ifndef SAMPLE_REDUCED
int TailCallHardCallee(int c);
int TailCallHardCaller(int a);
#endif
int TailCallee(int v);
int TailCaller(int a);

int DataInText(int v);
extern const int number[5];

}  // extern "C"
