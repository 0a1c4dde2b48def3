/* Thunks that show what a call does to the stack, for 32-bit x86 (i686, GNU as). */
        .text

/* uint32_t FioCallMeasuringStack(void (*function)(), const uint32_t* args,
 *                                uint32_t count, uint32_t* result)
 * Pushes count arguments (args[0] last, so it is first on the stack), calls
 * function, stores its EAX in *result and returns the number of bytes by which
 * the call moved ESP up: the bytes of arguments the callee removed. */
        .globl  _FioCallMeasuringStack
_FioCallMeasuringStack:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    %esp, %edi              /* ESP before the arguments, to restore it */
        movl    12(%ebp), %esi
        movl    16(%ebp), %ecx
1:      testl   %ecx, %ecx
        jz      2f
        decl    %ecx
        pushl   (%esi,%ecx,4)
        jmp     1b
2:      movl    %esp, %ebx              /* ESP at the call */
        call    *8(%ebp)
        movl    20(%ebp), %ecx
        movl    %eax, (%ecx)
        movl    %esp, %eax
        subl    %ebx, %eax
        movl    %edi, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret

/* Row callbacks with the host's convention: they hand the address of their
 * frame (return address, then the arguments) to a C handler and remove their
 * own arguments on return, 36 bytes for reading and 32 for writing. */
        .globl  _FioReadRowProbe@36
_FioReadRowProbe@36:
        pushl   %esp
        call    _FioReadRowProbeHandler
        addl    $4, %esp
        ret     $36

        .globl  _FioWriteRowProbe@32
_FioWriteRowProbe@32:
        pushl   %esp
        call    _FioWriteRowProbeHandler
        addl    $4, %esp
        ret     $32
