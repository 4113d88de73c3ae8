/* The interface as a C program sees it: the header compiles as C, every handle type is one,
 * and texts and values cross as the header says. */
#include <KalvorenC.h>

#include <string.h>

/* 0 when every step held, else the line of the first that did not. */
int kalvorencFromC(void) {
	kvBlob blob = kvBlob_new_s("from C");
	kvString text;
	int32_t status = 0;
	int ok;
	kvVector3f vector = {1.0f, 2.0f, 3.0f}, negated;
	kvBoundFrustumf frustum;
	kvDeviceFeatures features;

	if(sizeof(frustum) != 264 || sizeof(kvBoundFrustumd) != 504 || sizeof(features) != 200) return __LINE__;
	if(!kvStream_writeString_s(blob, "C text")) return __LINE__;
	if(!kvStream_seek(blob, 0)) return __LINE__;
	text = kvStream_readString_br(blob, &status);
	ok = status == 1 && strcmp(kvString_get_c(text), "C text") == 0;
	kvString_delete(text);
	kvBlob_delete(blob);
	if(!ok) return __LINE__;
	kvVector3f_neg(&negated, &vector);
	if(negated.x != -1.0f || negated.z != -3.0f) return __LINE__;
	return 0;
}
