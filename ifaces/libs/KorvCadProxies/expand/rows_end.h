// Included at the end of every interface table: the row macros are undefined for the next use.
#undef CAD_BEGIN
#undef CAD_MEMBER
#undef CAD_FORWARD_AS
#undef CAD_FORWARD
#undef CAD_FORWARD_GUARDED
#undef CAD_NATIVE
#undef CAD_OWN
#undef CAD_END
