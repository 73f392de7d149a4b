// The row macros of an interface table (tables/<interface>.def); included at the top of every
// table, which #undefs them at its end. An expansion defines the macros it needs before including
// the table; every macro left undefined falls back to the more general one or to nothing.
//
//   CAD_BEGIN(S, Base)                          interface S##C (e.g. cadObject -> cadObjectC) with
//                                               its direct base class
//   CAD_FORWARD(S, "Script", Member, R, (P...)) operation forwarded by the same name
//   CAD_FORWARD_AS(S, "Script", "Sent", Member, R, (P...))   forwarded by another name
//   CAD_FORWARD_GUARDED(S, "Script", Member, R, (P...))  forwarded by the same name; its script
//                                               member hands a cadExceptionC of the operation to
//                                               the script as the framework's execution exception
//   CAD_NATIVE(S, "Script", Member, R, (P...))  implemented by the interface class itself
//   CAD_OWN(S, "Script", Member, R, (P...))     pure in the interface; the forwarder level of S
//                                               implements it by hand
//   CAD_END(S)
// Columns: the script name (matched by the framework without regard to case), the C++ operation,
// the result token and the parameter tokens (cadproxybase.h). Rows are in the order of the member
// table; overloads are rows with one script name and different parameter counts.
#ifndef CAD_BEGIN
#define CAD_BEGIN(S, Base)
#endif
#ifndef CAD_MEMBER
#define CAD_MEMBER(S, Script, Sent, M, R, P)
#endif
#ifndef CAD_FORWARD_AS
#define CAD_FORWARD_AS(S, Script, Sent, M, R, P) CAD_MEMBER(S, Script, Sent, M, R, P)
#endif
#ifndef CAD_FORWARD
#define CAD_FORWARD(S, Script, M, R, P) CAD_FORWARD_AS(S, Script, Script, M, R, P)
#endif
#ifndef CAD_FORWARD_GUARDED
#define CAD_FORWARD_GUARDED(S, Script, M, R, P) CAD_FORWARD(S, Script, M, R, P)
#endif
#ifndef CAD_NATIVE
#define CAD_NATIVE(S, Script, M, R, P) CAD_MEMBER(S, Script, nullptr, M, R, P)
#endif
#ifndef CAD_OWN
#define CAD_OWN(S, Script, M, R, P) CAD_MEMBER(S, Script, nullptr, M, R, P)
#endif
#ifndef CAD_END
#define CAD_END(S)
#endif
