#pragma once
// Float maths that gives the same bits on every platform (PortableMath.c). The program's calls of
// the C library's sinf, cosf, sincosf, tanf, asinf, acosf, atanf, atan2f, expf, logf and powf,
// std:: and glm's float overloads among them, already land here; these names are for tests and
// for code that wants to say so.

#ifdef __cplusplus
extern "C" {
#endif

float ironroad_sinf(float x);
float ironroad_cosf(float x);
void ironroad_sincosf(float x, float* s, float* c);
float ironroad_tanf(float x);
float ironroad_asinf(float x);
float ironroad_acosf(float x);
float ironroad_atanf(float x);
float ironroad_atan2f(float y, float x);
float ironroad_expf(float x);
float ironroad_logf(float x);
float ironroad_powf(float x, float y);

#ifdef __cplusplus
}
#endif
