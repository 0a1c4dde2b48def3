/* A call from a host whose stack is only 4-byte aligned, for 32-bit x86 (i686, GNU as). */
        .text

/* uint32_t FioCallMisaligned(void (*function)(), const uint32_t* args,
 *                            uint32_t count, uint32_t misalignment)
 * Pushes count arguments (args[0] last, so it is first on the stack) so that
 * ESP at the call is misalignment modulo 16 (0, 4, 8 or 12), calls function,
 * which removes its arguments, and returns its EAX. */
        .globl  _FioCallMisaligned
_FioCallMisaligned:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    %esp, %edi              /* ESP to restore */
        movl    12(%ebp), %esi
        movl    16(%ebp), %ecx
        andl    $-16, %esp
        subl    $64, %esp
        addl    20(%ebp), %esp
        leal    (%esp,%ecx,4), %esp     /* the arguments bring it back to the chosen offset */
1:      testl   %ecx, %ecx
        jz      2f
        decl    %ecx
        pushl   (%esi,%ecx,4)
        jmp     1b
2:      call    *8(%ebp)
        movl    %edi, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
